b64 TRUE
text FALSE
