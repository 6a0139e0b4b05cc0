Mixed Case Mixed Case 7
add 12
sub -8
mul 16
div 4
div 2
mod 3
mod0 0
div0 0
addmacro 4
flag on
TRUE
Text
**FLAG**
Mixed Case
0
