pass 1 i 1
pass 2 i 2
pass 3 i 3
j 1
j 3
count 0
c1
c2
c3
