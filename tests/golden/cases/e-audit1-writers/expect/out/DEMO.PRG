lead tail
   six
   
zero
  two
                                                                                wide
2 
5 CUSTmoreend
after
