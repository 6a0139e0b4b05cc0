name=gBCdef
