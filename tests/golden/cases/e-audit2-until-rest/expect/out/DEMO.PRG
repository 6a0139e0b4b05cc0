k1
tail 1 2
k2
tail 2 0
j1
after 1 2
after 2 0
CUST,NOTES.
