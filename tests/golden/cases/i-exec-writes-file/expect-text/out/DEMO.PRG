first line
second line
