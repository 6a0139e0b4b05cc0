lead tail
   six
   
zero
  two
                                                                large
                                                                                wide
2 
5 CUSTmoreend
after
