game.language	=	'russian'
game.sound.volume	=	0.8
