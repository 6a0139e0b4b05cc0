SHORT 3
  1 A1
NEXT 2
  1 B1
  2 B2
