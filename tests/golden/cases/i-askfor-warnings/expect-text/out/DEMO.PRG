done
