screen CUST
  NAME 1
  CITY 3
screen ORDERS
  QTY 1
age is field 2 I
  string NAME
  string CITY
back at 2
NAME,AGE,CITY,
