shown
x
