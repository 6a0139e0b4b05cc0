1 B1 D
2 B2 L
