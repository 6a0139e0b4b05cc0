line 01
line 02
