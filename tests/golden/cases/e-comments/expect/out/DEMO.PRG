A  B
first
second
X is **X**
