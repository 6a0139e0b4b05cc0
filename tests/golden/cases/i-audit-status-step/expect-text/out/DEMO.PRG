after B
more
