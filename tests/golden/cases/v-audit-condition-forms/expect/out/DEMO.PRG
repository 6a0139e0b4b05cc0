a F
b T
c F
d T
e F
f F
g F
h T
i T
j T
k T
l T
m T
n T
o T
p T
q FALSE FALSE FALSE [5]
