sixteen
