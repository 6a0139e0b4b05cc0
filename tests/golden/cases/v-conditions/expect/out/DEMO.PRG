x>4
num
text order
case blind
not inside a word
negated
true?
no screens
NOT at the start
