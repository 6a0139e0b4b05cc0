onetwo
  leftright
  next
