alpha
omega
