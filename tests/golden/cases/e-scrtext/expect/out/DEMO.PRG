[  Customer:]
[ ]
[ ][ ]
[  Customer:]
[X]
