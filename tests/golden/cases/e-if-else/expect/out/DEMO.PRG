yes
not three
xb
after 2
both end
else branch
