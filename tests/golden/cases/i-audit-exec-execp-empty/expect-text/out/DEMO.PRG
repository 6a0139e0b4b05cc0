before
after
