a
b 1
