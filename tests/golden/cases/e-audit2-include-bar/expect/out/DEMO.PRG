inc line
back
last
