after
more
end
