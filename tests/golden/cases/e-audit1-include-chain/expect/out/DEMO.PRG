0Ag1
g2
C
f2
B
last
