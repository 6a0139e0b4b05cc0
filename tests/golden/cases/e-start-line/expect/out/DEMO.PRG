Total 2 and 2

Unknown **Foo** stays
Name: CUST
**SET A=2** 1
