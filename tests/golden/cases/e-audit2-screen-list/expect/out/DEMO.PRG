BEGIN of the text
CUST
NOTES
ORDERS
