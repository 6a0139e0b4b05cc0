after
