screen 1
1 name S 0 6,12 [  abc] [zz] [] [] [] [] [] [] FALSE TRUE FALSE []
2 amt R 1 7,13 [1.2] [0.0] [] [] [amt*2] [] [] [] FALSE TRUE TRUE []
3 memo M 0 8,10 [0] [0] [] [] [] [] [] [] FALSE TRUE FALSE []
4 when D 0 9,10 [0] [0] [CUSTF] [] [] [] [] [] TRUE TRUE FALSE []
5 colour S 3 10,10 [0] [0] [] [NOPE] [f(x)] [@!] [us2] [us3] FALSE TRUE FALSE []
6 1 2 X 0 11,10 [0] [0] [] [] [] [] [] [] FALSE FALSE FALSE []
7 S1F7 I 0 12,10 [0] [0] [] [COLORS] [] [] [] [] FALSE TRUE FALSE [red;green;blue]
after 1
screen 2
1 z L 0 5,10 [0] [0] [] [] [] [] [] [] FALSE FALSE FALSE []
after 2
