A a [red-green] [red;green]
B b [red-green] [red;green]
B c [] []
