lead tail
   six
zero
  two
2 
5 CUSTmoreend
after
