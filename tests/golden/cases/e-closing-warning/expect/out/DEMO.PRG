text
