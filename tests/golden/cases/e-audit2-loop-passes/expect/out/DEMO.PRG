xCUST
axNOTES
axORDERS
ab
 CUST NOTES ORDERS
at CITY 3
then NAME 1
j1 pass 1
j3 pass 3
qr
