varnel release statement 2
file client.zip
size 5
release 3
version V3.1.0
piece-size 4194304
piece 324dcf027dd4a30a932c441f365a25e86b173defa4b8e58948253471b81b72cf
signature pbW/IzXo1dl+QFGOYUwuqbg5VA84PAyqnjXYr4M2IkWDgHWsuiI/r3XdkQXGquo65PMgd0SdYhAXrNF+1b7VBA==
