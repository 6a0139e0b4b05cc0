1ABC
X Y
S1F3
ok(
