[@UROOT@/TPL/] [MAIN.TPL]
[DEMO.PRG] [DEMO] [PRG] [@UROOT@/OUT/]
[@ROOT@/scr/]
[0] [1] [] [0] [0] [0] [S]
[Mon 03-07-1994] [09:05:03]
[] [TRUE] [FALSE] [0] [0]
[0] [**Foo**] [MAIN.TPL]
pass 1
pass 2
