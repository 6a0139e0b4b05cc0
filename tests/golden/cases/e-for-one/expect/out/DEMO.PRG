by name ORDERS 2
by macro ITEMS
CUST 1
