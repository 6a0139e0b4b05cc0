after
last
