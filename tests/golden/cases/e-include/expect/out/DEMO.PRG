top
before p1 PART.TPL
p2
 after
other
p1 PART.TPL
p2
bottom
