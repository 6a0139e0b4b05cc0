before
hidden
