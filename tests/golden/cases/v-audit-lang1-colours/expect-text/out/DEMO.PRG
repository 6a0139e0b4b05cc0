lang 1 [W+] [R] [B*]
qty int GR+ B* 7 TRUE
1,11 GR+ B [Name:     ]
2,1 W N [xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx]
2,5 R+ B* [    ]
11 GR+ B [:     ]
