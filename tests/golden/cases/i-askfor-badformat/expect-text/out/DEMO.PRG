before
