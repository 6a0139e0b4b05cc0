f NAME
f AGE
f CITY
f TEXT
f QTY
