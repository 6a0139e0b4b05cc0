first CUST
then ORDERS
done
