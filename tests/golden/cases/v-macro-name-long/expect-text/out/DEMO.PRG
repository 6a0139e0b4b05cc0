ok
