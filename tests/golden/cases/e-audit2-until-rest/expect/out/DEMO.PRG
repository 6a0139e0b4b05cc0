k1
k2
tail 2 0
j1
after 2 0
CUST,NOTES.
