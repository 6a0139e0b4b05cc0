line 01
