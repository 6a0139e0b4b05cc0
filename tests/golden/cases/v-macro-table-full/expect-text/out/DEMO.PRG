again 128
