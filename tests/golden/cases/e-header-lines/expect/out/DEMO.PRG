body
